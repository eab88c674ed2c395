# bash completion for rtrender                             -*- shell-script -*-
#
# Everything is read from the --help of the very program being completed: its
# options, which of them take a value (those with a metavariable such as FILE or
# NAME after them) and, for a value whose description starts with a list
# "a, b or c", the choices. So the completion follows the program it completes,
# whichever version that is.

# Prints one line per option of the help text, its fields separated by tabs:
# short name (or -), long name, metavariable (or -), description. The
# description is the option's whole paragraph: the lines indented under its
# first line continue it, so a list of choices may wrap.
_rtrender_options() {
    local line row= option='^[[:space:]]+((-[[:alnum:]]), )?(--[[:alnum:]][-[:alnum:]]*)'
    local value='( ([^[:space:]]+( \| [^[:space:]]+)?))?[[:space:]]{2,}(.*)$'
    while IFS= read -r line; do
        if [[ $line =~ $option$value ]]; then
            [[ -n $row ]] && printf '%s\n' "$row"
            row=$(printf '%s\t%s\t%s\t%s' "${BASH_REMATCH[2]:--}" "${BASH_REMATCH[3]}" \
                "${BASH_REMATCH[5]:--}" "${BASH_REMATCH[7]}")
        elif [[ -n $row && $line =~ ^[[:space:]]+([^[:space:]].*)$ ]]; then
            row+=" ${BASH_REMATCH[1]}"
        else
            [[ -n $row ]] && printf '%s\n' "$row"
            row=
        fi
    done < <(LC_ALL=C "$1" --help 2>/dev/null)
    [[ -n $row ]] && printf '%s\n' "$row"
}

_rtrender() {
    local cur prev words cword split
    _init_completion -s || return

    local -a table
    mapfile -t table < <(_rtrender_options "$1")

    local row short long metavar description
    if [[ $prev == -* ]]; then
        for row in "${table[@]}"; do
            IFS=$'\t' read -r short long metavar description <<<"$row"
            [[ $prev == "$short" || $prev == "$long" ]] || continue
            [[ $metavar == - ]] && break # an option without a value
            if [[ $metavar == *FILE* ]]; then
                _filedir
            else
                # "none, aabb-tree or grid (default ...)", perhaps after "what: "
                local choices=${description%% (*}
                choices=${choices##*: }
                if [[ $choices =~ ^[[:alnum:]-]+(, [[:alnum:]-]+)*\ or\ [[:alnum:]-]+$ ]]; then
                    choices=${choices//,/}
                    COMPREPLY=($(compgen -W "${choices// or / }" -- "$cur"))
                fi
            fi
            return
        done
    fi
    [[ $split == true ]] && return

    # Options, unless "--" has ended them; after them, the scene file, the
    # PNG tiles of --merge, or the scene or image that --compare compares.
    local k files=xml
    for ((k = 1; k < cword; k++)); do
        [[ ${words[k]} == --merge ]] && files=png
        [[ ${words[k]} == --compare ]] && files='@(xml|png)'
    done
    for ((k = 1; k < cword; k++)); do
        [[ ${words[k]} == -- ]] && {
            _filedir "$files"
            return
        }
    done
    if [[ $cur == -* ]]; then
        local -a names=()
        for row in "${table[@]}"; do
            IFS=$'\t' read -r short long metavar description <<<"$row"
            [[ $short != - ]] && names+=("$short")
            names+=("$long")
        done
        COMPREPLY=($(compgen -W "${names[*]}" -- "$cur"))
        return
    fi
    _filedir "$files"
} &&
    complete -F _rtrender rtrender
