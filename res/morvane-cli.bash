# bash completion for morvane-cli.
# The subcommand comes first (verify and plan take text or csv after it);
# each has
# its own options. Options that take
# a number or a key complete to nothing, so that the shell does not offer
# file names where a number belongs.

_morvane_cli() {
    local cur prev words cword
    _init_completion || return

    local command="" verify="" i
    for ((i = 1; i < cword; i++)); do
        case ${words[i]} in
            verify | plan)
                [[ -z $verify ]] && verify=${words[i]}
                ;;
            text | csv)
                command=${words[i]}
                break
                ;;
        esac
    done

    if [[ -z $command ]]; then
        if [[ -n $verify ]]; then
            COMPREPLY=($(compgen -W 'text csv --help' -- "$cur"))
        else
            COMPREPLY=($(compgen -W 'text csv verify plan --help --version' -- "$cur"))
        fi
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
                for suffix in K M G T P KiB MiB GiB TiB PiB KB MB GB TB PB; do
                    sizes+=" $number$suffix"
                done
                COMPREPLY=($(compgen -W "$sizes" -- "$cur"))
            fi
            return
            ;;
        --newline)
            COMPREPLY=($(compgen -W 'crlf lf' -- "$cur"))
            return
            ;;
        --rate)
            # Bytes a second, with the suffixes of --size.
            if [[ $cur == [0-9]* ]]; then
                local number=${cur%%[!0-9]*} suffix rates
                rates=$number
                for suffix in K M G KiB MiB GiB KB MB GB; do
                    rates+=" $number$suffix"
                done
                COMPREPLY=($(compgen -W "$rates" -- "$cur"))
            fi
            return
            ;;
        --threads)
            # 1 to 256: the cores this shell may use, as nproc counts them,
            # and the powers of two beyond.
            local cores=$(nproc 2>/dev/null || echo 1) counts power
            counts=$(seq 1 $((cores < 256 ? cores : 256)))
            for power in 2 4 8 16 32 64 128 256; do
                ((power > cores)) && counts+=" $power"
            done
            COMPREPLY=($(compgen -W "$counts" -- "$cur"))
            return
            ;;
        --records | --length | --fields | --field-length | --seed | --key | --parts | --part)
            return
            ;;
    esac

    if [[ $cur == -* ]]; then
        local options='--records --size --chars --newline --seed --key --parts --help'
        case $verify in
            '') options+=' --part --quiet --dry-run --json --progress --fsync --threads --rate' ;;
            verify) options+=' --part --quiet --json' ;;
            plan) options+=' --json --names' ;;
        esac
        if [[ $command == text ]]; then
            options+=' --length'
        else
            options+=' --fields --field-length --header'
        fi
        # Each option is given once: one already on the line is not
        # offered again.
        local given=" ${words[*]:1:cword-1} " option offered=""
        for option in $options; do
            [[ $given == *" $option "* || $given == *" $option="* ]] || offered+=" $option"
        done
        COMPREPLY=($(compgen -W "$offered" -- "$cur"))
        return
    fi

    # OUTPUT (or the FILE that verify reads, or plan names the parts
    # after): a file name, or - for standard output (input).
    _filedir
} &&
    complete -F _morvane_cli morvane-cli
