#!/usr/bin/env bash
# Puts 青柚流水帐 into the desktop's application menu of the current user:
#   tools/install-desktop-entry.sh PROGRAM_FOLDER
# writes the entry qybook.desktop into $XDG_DATA_HOME/applications (it starts PROGRAM_FOLDER/qybook)
# and the scalable icon qybook.svg into $XDG_DATA_HOME/icons/hicolor/scalable/apps;
# $XDG_DATA_HOME is ~/.local/share unless set. Nothing needs root.
set -euo pipefail

if [ "$#" -ne 1 ] || [ ! -d "$1" ]; then
    echo "usage: $0 PROGRAM_FOLDER" >&2
    exit 2
fi
program="$(cd "$1" && pwd)/qybook"
root="$(cd "$(dirname "$0")/.." && pwd)"
data="${XDG_DATA_HOME:-$HOME/.local/share}"

# Exec= quoting of the desktop entry format: the path in double quotes, with \ " ` $ escaped
# (and % doubled).
quoted="$(printf '%s' "$program" | sed -e 's/\\/\\\\\\\\/g' -e 's/"/\\\\"/g' -e 's/`/\\\\`/g' -e 's/\$/\\\\$/g' -e 's/%/%%/g')"

install -D -m 644 "$root/data/qybook.svg" "$data/icons/hicolor/scalable/apps/qybook.svg"
mkdir -p "$data/applications"
entry="$data/applications/qybook.desktop"
cat > "$entry.tmp" <<END
[Desktop Entry]
Type=Application
Version=1.0
Name=青柚流水帐
GenericName=Cash journal
GenericName[zh_CN]=记账软件
Comment=Account books, income and expense, receivables and payables
Comment[zh_CN]=账簿、收支、待收待付，流水帐一目了然
Exec="$quoted"
Icon=qybook
Terminal=false
Categories=Office;Finance;
Keywords=bookkeeping;accounting;记账;账簿;流水帐;
StartupNotify=true
StartupWMClass=qybook
END
mv "$entry.tmp" "$entry"

# Desktops that keep caches find the new entry and icon at once; the others look themselves.
if command -v update-desktop-database >/dev/null 2>&1; then
    update-desktop-database -q "$data/applications" || true
fi
if command -v gtk-update-icon-cache >/dev/null 2>&1 && [ -f "$data/icons/hicolor/index.theme" ]; then
    gtk-update-icon-cache -q "$data/icons/hicolor" || true
fi
echo "$entry"
