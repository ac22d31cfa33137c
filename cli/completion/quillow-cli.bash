# bash completion for quillow-cli (the build puts in the extensions)
_quillow_cli() {
    local cur prev words cword
    _init_completion || return

    case $prev in
        --ext)
            COMPREPLY=($(compgen -W '@QUILLOW_AUDIO_EXTENSIONS@' -- "$cur"))
            return ;;
        --tag-version)
            COMPREPLY=($(compgen -W 'ask 1 2' -- "$cur"))
            return ;;
        --log)
            _filedir
            return ;;
    esac

    local i mode=
    for ((i = 1; i < cword; i++)); do
        case ${words[i]} in
            translit | tags | undo) mode=${words[i]}; break ;;
            --ext | --tag-version | --log) ((i++)) ;;
        esac
    done

    if [[ $cur == -* && -z $mode ]]; then
        COMPREPLY=($(compgen -W '--ext --tag-version -n --dry-run --wait -v --verbose --json --log -h --help -V --version --' -- "$cur"))
        return
    fi
    case $mode in
        '') COMPREPLY=($(compgen -W 'translit tags undo' -- "$cur")) ;;
        undo) _filedir ;;
        *) _filedir -d ;;
    esac
} &&
    complete -F _quillow_cli quillow-cli
