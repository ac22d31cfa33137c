# bash completion for quillow-cli (the build puts in the lists of values)

# The ids of the runs the journal keeps of the folder an undo names (here
# when it names none), as quillow-cli undo --list gives them.
_quillow_cli_runs() {
    local i folder= after=
    for ((i = 1; i < ${#words[@]}; i++)); do
        ((i == cword)) && continue
        case ${words[i]} in
            undo) after=1 ;;
            --ext | --tag-version | --charset | --scheme | --log | --run) ((i++)) ;;
            -*) ;;
            *) [[ $after ]] && { folder=${words[i]}; break; } ;;
        esac
    done
    # As typed: quotes, a backslash before a space, a leading ~.
    [[ $folder == \'*\' || $folder == \"*\" ]] && folder=${folder:1:${#folder}-2}
    folder=${folder//\\ / }
    [[ $folder == "~" || $folder == "~/"* ]] && folder=$HOME${folder:1}
    command "$1" --json undo --list ${folder:+"$folder"} 2>/dev/null |
        sed -n 's/^{"position": [0-9]*, "id": "\([0-9a-f]*\)".*/\1/p'
}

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
        --run)
            COMPREPLY=($(compgen -W "$(_quillow_cli_runs "$1")" -- "$cur"))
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
            --ext | --tag-version | --charset | --scheme | --log | --run) ((i++)) ;;
            -*) ;;
            *) mode=${words[i]}; break ;;
        esac
    done

    if [[ $cur == -* && -z $ended ]]; then
        case $mode in
            '' | translit | tags)
                COMPREPLY=($(compgen -W '--ext --audio --tag-version --charset --scheme --replace --shorten --number --skip-empty -n --dry-run --wait -v --verbose --json --log -h --help -V --version --' -- "$cur")) ;;
            undo)
                COMPREPLY=($(compgen -W '--list --run --yes -n --dry-run --wait -v --verbose --json --log' -- "$cur")) ;;
        esac
        return
    fi
    case $mode in
        '') COMPREPLY=($(compgen -W 'translit tags undo' -- "$cur")) ;;
        undo)
            # A log or a folder; a folder alone for --list.
            if [[ " ${words[*]} " == *" --list "* ]]; then
                _filedir -d
            else
                _filedir
            fi ;;
        *) _filedir -d ;;
    esac
} &&
    complete -F _quillow_cli quillow-cli
