# Files in the data folder, the user's to choose, that must cost the
# slideshow no more than an ordinary picture, for one renderer (sourced after
# saver_common.bash with renderer=0 for Direct3D or 1 for OpenGL): a JPEG of
# twenty thousand empty scans, a quotations file of half a million empty
# lines, a font of huge glyphs, install folders named like pictures of other
# formats, and the hidden files Explorer writes beside pictures. Each run
# must show what it can and end with 0 within a few seconds of Escape.

source "$(dirname "${BASH_SOURCE[0]}")/data_case.bash"

# A saver that answers Escape ends within a frame or two; one busy with a
# file for tens of seconds misses this many times over.
quick=5
quote='Nothing is drawn where no picture is.'

# A progressive 4096 x 4096 JPEG of 20,000 scans with no data: refused like a
# damaged file, so its slot is black and the quotation keeps to the screen's
# box.
fresh many-scans
"$W" "$WENDMERE_TOOLS/MakeManyScanJpeg.exe" "$(winepath -w "$dir/data/images/1.jpg" 2>/dev/null)" \
    4096 4096 1 20000 || fail "many-scans: the picture was not written"
printf '%s\tTester\r\n' "$quote" >"$dir/data/quotes.txt"
run_case many-scans
check_quotation "$scratch/many-scans.png" 10 50 300
end_case many-scans $quick

# 512 KiB of line feeds: half a million empty quotations.
fresh empty-lines
add_picture "$dir" 1 blue
head -c 524289 /dev/zero | tr '\0' '\n' >"$dir/data/quotes.txt"
run_case empty-lines
check_picture "$scratch/empty-lines.png" blue
end_case empty-lines $quick

# 16 units to the em and every glyph an 8000-unit square: 12000 pixels a side
# at 24 pixels. No text is drawn; the picture shows.
fresh huge-glyphs
add_picture "$dir" 1 green
printf '%s\tTester\r\n' "$quote" >"$dir/data/quotes.txt"
"$W" "$WENDMERE_TOOLS/MakeRectangleFont.exe" "$(winepath -w "$dir/data/myriad.ttf" 2>/dev/null)" \
    16 8000 8000 8000 8000 || fail "huge-glyphs: the font was not written"
run_case huge-glyphs
check_picture "$scratch/huge-glyphs.png" green
end_case huge-glyphs $quick

# Installed in a folder whose name holds another format's extension: the
# pictures are still read as the JPEGs their own names say.
folders=(holiday.png old.bmp)
[[ $kind == gl ]] && folders+=(scans.gif)
for folder in "${folders[@]}"; do
    fresh "$folder"
    add_picture "$dir" 1 red
    printf '%s\tTester\r\n' "$quote" >"$dir/data/quotes.txt"
    run_case "$folder"
    check_picture "$scratch/$folder.png" red
    end_case "$folder" $quick
done

# Explorer's hidden system files beside the one picture are no slides: every
# slide is that picture. Three quotations, so that each 't' shows as a change.
fresh explorer-files
add_picture "$dir" 1 white
printf 'First of three.\tOne\r\nSecond of three.\tTwo\r\nThird of three.\tThree\r\n' \
    >"$dir/data/quotes.txt"
printf 'thumbnails' >"$dir/data/images/Thumbs.db"
printf '[.ShellClassInfo]\r\n' >"$dir/data/images/desktop.ini"
# Marked one flag a call, and read back: Wine keeps the marks in an extended
# attribute of the file, which a file system may not hold.
for file in Thumbs.db desktop.ini; do
    path=$(winepath -w "$dir/data/images/$file" 2>/dev/null)
    wine attrib +h "$path" >/dev/null 2>&1 && wine attrib +s "$path" >/dev/null 2>&1 ||
        fail "explorer-files: $file could not be marked hidden and system"
    [[ $(wine attrib "$path" 2>/dev/null | tr -d '\r') =~ ^[^\\]*S[^\\]*H ]] ||
        fail "explorer-files: the file system keeps no hidden or system mark on $file"
done
run_case explorer-files
check_picture "$scratch/explorer-files.png" white
# Two more slides: with the two files counted, three slides would show three
# numbers, and two of them have no picture.
for step in 1 2; do
    xdotool type t
    wait_change "$scratch/explorer-files.png" 20 || note "explorer-files: no change after 't' $step"
    changed=$(now_ns)
    shot "$scratch/explorer-files.png"
    stays_alive "$run" "explorer-files: the saver ended after 't' $step" "$changed"
    check_picture "$scratch/explorer-files.png" white
done
end_case explorer-files $quick

echo "ok: $kind with hostile data"
