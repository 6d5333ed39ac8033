# SPDX-License-Identifier: GPL-3.0-or-later
# bash completion for kestova and kestova-scan                        -*- shell-script -*-
# The options and the kind of value each takes come from the program's `--help` (its option
# column: "--depth N", "-o FILE", "--import FILE...", "--help, --version"), so that every option
# the installed program has is offered. FILE values complete as files, FOLDER values and the
# folders scanned as folders, sort keys and --color-by keys as the keys; numbers are left to the
# user. A value written "FILE..." takes every word after the option until the next option.
# The same file is installed as the completion of both commands.

# The option column of each line of the help that starts with an option.
_kestova_option_columns()
{
    LC_ALL=C "$1" --help 2>/dev/null |
        sed -n -e 's/^[[:blank:]]*\(-[^[:blank:]].*\)$/\1/' -e 's/   *.*//' -e '/^-/p'
}

# The completion of a value named META ("FILE", "FOLDER", "N"...).
_kestova_value()
{
    case $1 in
        *FILE*) _filedir ;;
        *FOLDER* | *DIR*) _filedir -d ;;
        *) ;;  # a number or a word the user types
    esac
}

_kestova()
{
    local cur prev words cword split
    _init_completion -s || return

    # Each option, and the value it takes (empty for none).
    local column options=() i
    local -A metas=()
    while read -r column; do
        # "--sort=KEY" and "--name[=FILE]" read as "--sort KEY" and "--name FILE".
        column=${column//[\[\]]/}
        local parts=(${column//[,=]/ })
        for i in "${!parts[@]}"; do
            [[ ${parts[i]} == -* ]] || continue
            options+=("${parts[i]}")
            [[ ${parts[i + 1]-} == -* ]] || metas[${parts[i]}]=${parts[i + 1]-}
        done
    done < <(_kestova_option_columns "$1")

    case $prev in
        --help | --version) return ;;
        --sort)
            COMPREPLY=($(compgen -W 'name size total files age' -- "$cur"))
            return
            ;;
        --color-by)
            COMPREPLY=($(compgen -W 'type age growth' -- "$cur"))
            return
            ;;
    esac
    if [[ -n $prev && -n ${metas[$prev]-} ]]; then
        _kestova_value "${metas[$prev]}"
        return
    fi
    $split && return

    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W '${options[*]}' -- "$cur"))
        return
    fi
    # After "--import FILE...", every word up to the next option is one more FILE.
    for ((i = cword - 1; i > 0; i--)); do
        [[ ${words[i]} == -?* ]] || continue
        if [[ ${metas[${words[i]}]-} == *... ]]; then
            _kestova_value "${metas[${words[i]}]}"
            return
        fi
        break
    done
    _filedir -d
} &&
    complete -F _kestova kestova kestova-scan

# ex: filetype=sh
