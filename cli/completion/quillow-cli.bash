# bash completion for quillow-cli (the build puts in the lists of values)
_quillow_cli() {
    local cur prev words cword split
    _init_completion -s || return

    # The options that take a value, as the next word or after "=".
    case $prev in
        --ext)
            COMPREPLY=($(compgen -W '@QUILLOW_AUDIO_EXTENSIONS@' -- "$cur"))
            return ;;
        --tag-version)
            COMPREPLY=($(compgen -W '@QUILLOW_TAG_VERSIONS@' -- "$cur"))
            return ;;
        --charset)
            COMPREPLY=($(compgen -W '@QUILLOW_CHARSETS@' -- "$cur"))
            return ;;
        --scheme)
            COMPREPLY=($(compgen -W '@QUILLOW_SCHEMES@' -- "$cur"))
            return ;;
        --log)
            _filedir
            return ;;
    esac
    $split && return

    # The mode: the first word that is no option nor an option's value.
    local i mode= ended=
    for ((i = 1; i < cword; i++)); do
        if [[ $ended ]]; then
            mode=${words[i]}
            break
        fi
        case ${words[i]} in
            --) ended=1 ;;
            --ext | --tag-version | --charset | --scheme | --log) ((i++)) ;;
            -*) ;;
            *) mode=${words[i]}; break ;;
        esac
    done

    if [[ $cur == -* && -z $ended ]]; then
        case $mode in
            '' | translit | tags)
                COMPREPLY=($(compgen -W '--ext --audio --tag-version --charset --scheme --replace --shorten --number --skip-empty -n --dry-run --wait -v --verbose --json --log -h --help -V --version --' -- "$cur")) ;;
            undo)
                COMPREPLY=($(compgen -W '-n --dry-run --wait -v --verbose --json --log' -- "$cur")) ;;
        esac
        return
    fi
    case $mode in
        '') COMPREPLY=($(compgen -W 'translit tags undo' -- "$cur")) ;;
        undo) _filedir ;;
        *) _filedir -d ;;
    esac
} &&
    complete -F _quillow_cli quillow-cli
