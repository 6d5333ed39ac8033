# bash completion for kestova-scan                                    -*- shell-script -*-
# The options and the kind of value each takes come from `kestova-scan --help` (its option column:
# "--depth N", "-o FILE", "--help, --version"), so that every option the installed program has is
# offered. FILE values complete as files, FOLDER values and the scanned folder as folders, sort
# keys as the keys; numbers are left to the user.

# The option column of each line of the help that starts with an option.
_kestova_scan_option_columns()
{
    LC_ALL=C "$1" --help 2>/dev/null |
        sed -n -e 's/^[[:blank:]]*\(-[^[:blank:]].*\)$/\1/' -e 's/   *.*//' -e '/^-/p'
}

_kestova_scan()
{
    local cur prev words cword split
    _init_completion -s || return

    local column meta="" options=()
    while read -r column; do
        # "--sort=KEY" and "--name[=FILE]" read as "--sort KEY" and "--name FILE".
        column=${column//[\[\]]/}
        local parts=(${column//[,=]/ }) i
        for i in "${!parts[@]}"; do
            [[ ${parts[i]} == -* ]] || continue
            options+=("${parts[i]}")
            if [[ ${parts[i]} == "$prev" && ${parts[i + 1]-} != -* ]]; then
                meta=${parts[i + 1]-}
            fi
        done
    done < <(_kestova_scan_option_columns "$1")

    case $prev in
        --help | --version) return ;;
        --sort)
            COMPREPLY=($(compgen -W 'name size total files age' -- "$cur"))
            return
            ;;
    esac
    case $meta in
        "") ;;
        *FILE*) _filedir; return ;;
        *FOLDER* | *DIR*) _filedir -d; return ;;
        *) return ;;  # a number or a word the user types
    esac
    $split && return

    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W '${options[*]}' -- "$cur"))
        return
    fi
    _filedir -d
} &&
    complete -F _kestova_scan kestova-scan

# ex: filetype=sh
