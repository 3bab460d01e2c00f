# bash completion for morvane-cli.
# The subcommand comes first; each has its own options. Options that take
# a number or a key complete to nothing, so that the shell does not offer
# file names where a number belongs.

_morvane_cli() {
    local cur prev words cword
    _init_completion || return

    local command="" i
    for ((i = 1; i < cword; i++)); do
        case ${words[i]} in
            text | csv)
                command=${words[i]}
                break
                ;;
        esac
    done

    if [[ -z $command ]]; then
        COMPREPLY=($(compgen -W 'text csv --help --version' -- "$cur"))
        return
    fi

    case $prev in
        --chars)
            COMPREPLY=($(compgen -W 'digits letters alnum' -- "$cur"))
            return
            ;;
        --size)
            # A number first; once there are digits, the suffixes.
            if [[ $cur == [0-9]* ]]; then
                local number=${cur%%[!0-9]*} suffix sizes
                sizes=$number
                for suffix in K M G T KiB MiB GiB TiB; do
                    sizes+=" $number$suffix"
                done
                COMPREPLY=($(compgen -W "$sizes" -- "$cur"))
            fi
            return
            ;;
        --records | --length | --fields | --field-length | --seed | --key)
            return
            ;;
    esac

    if [[ $cur == -* ]]; then
        local options='--records --size --chars --seed --key --quiet --dry-run --json --progress --help'
        if [[ $command == text ]]; then
            options+=' --length'
        else
            options+=' --fields --field-length'
        fi
        COMPREPLY=($(compgen -W "$options" -- "$cur"))
        return
    fi

    # OUTPUT: a file name, or - for standard output.
    _filedir
} &&
    complete -F _morvane_cli morvane-cli
