# Data the slideshow must survive, for one renderer (sourced after
# saver_common.bash with renderer=0 for Direct3D or 1 for OpenGL): no
# pictures, no quotations, no font, a font whose glyph atlas would be far too
# large, broken pictures and a binary quotations file in a folder with
# subfolders and dot-files, a picture that cannot be read and one larger than
# the screen. Each run must show what it can, keep running, and end with 0 on
# Escape.

source "$(dirname "${BASH_SOURCE[0]}")/data_case.bash"

quote='Nothing is drawn where no picture is.'

fresh no-pictures
printf '%s\tTester\r\n' "$quote" >"$dir/data/quotes.txt"
run_case no-pictures
# No slot is drawn; the quotation uses the whole screen, over black.
[[ $(colour_at "$scratch/no-pictures.png" 400 300) == black ]] || fail "no-pictures: the centre is not black"
check_quotation "$scratch/no-pictures.png" 10 50 790
check_address "$scratch/no-pictures.png"
end_case no-pictures

for variant in missing empty; do
    fresh "no-quotes-$variant"
    add_picture "$dir" 1 blue
    [[ $variant == empty ]] && : >"$dir/data/quotes.txt"
    run_case "no-quotes-$variant"
    check_picture "$scratch/no-quotes-$variant.png" blue
    check_address "$scratch/no-quotes-$variant.png"
    end_case "no-quotes-$variant"
done

fresh no-font
add_picture "$dir" 1 green
printf '%s\tTester\r\n' "$quote" >"$dir/data/quotes.txt"
rm "$dir/data/myriad.ttf"
run_case no-font
check_picture "$scratch/no-font.png" green
end_case no-font

# A 10 KB font whose rows step by a tall space while every other glyph is
# 31389 pixels wide: its atlas would be 31391 x 136862 pixels at 24 pixels.
fresh huge-atlas-font
add_picture "$dir" 1 green
printf '%s\tTester\r\n' "$quote" >"$dir/data/quotes.txt"
"$W" "$WENDMERE_TOOLS/MakeRectangleFont.exe" "$(winepath -w "$dir/data/myriad.ttf" 2>/dev/null)" \
    16 2 406 20926 2 || fail "huge-atlas-font: the font was not written"
run_case huge-atlas-font
check_picture "$scratch/huge-atlas-font.png" green
end_case huge-atlas-font

# The only picture cannot be read: both slots are empty, and the quotation
# still runs across the screen's box, not down a column of single letters.
fresh unreadable-picture
head -c 3000 /dev/urandom >"$dir/data/images/1.jpg"
printf '%s\tTester\r\n' "$quote" >"$dir/data/quotes.txt"
run_case unreadable-picture
check_quotation "$scratch/unreadable-picture.png" 10 50 300
end_case unreadable-picture

# A photo larger than the screen shows its centre; its quotation stays on the
# screen, in the screen's own box.
fresh larger-than-screen
add_picture "$dir" 1 teal
printf '%s\tTester\r\n' "$quote" >"$dir/data/quotes.txt"
run_case larger-than-screen
[[ $(colour_at "$scratch/larger-than-screen.png" 795 595) == teal ]] || fail "larger-than-screen: the picture does not fill the screen"
check_quotation "$scratch/larger-than-screen.png" 10 50 790
end_case larger-than-screen

fresh broken
add_picture "$dir" 1 red
head -c 5000 /dev/urandom >"$dir/data/images/2.jpg"
"$CONVERT" -size 300x200 plasma:fractal -quality 90 "$scratch/whole.jpg"
head -c 700 "$scratch/whole.jpg" >"$dir/data/images/3.jpg"
echo "not a picture" >"$dir/data/images/notes.txt" # counted: 4.jpg is then missing
: >"$dir/data/images/5.jpg"
mkdir -p "$dir/data/images/sub" "$dir/data/images/.git"
cp "$dir/data/images/1.jpg" "$dir/data/images/sub/6.jpg"
echo x >"$dir/data/images/.hidden"
{
    head -c 20000 /dev/urandom
    printf '\0\0\0\n\t\t\t\n'
    head -c 9000 /dev/zero | tr '\0' 'q'
    printf '\n'
} >"$dir/data/quotes.txt"
run_case broken
# Walk through every slot load: each 't' starts a fade that frees a slot.
# The sign of a 't' taken is a change on the screen (two black slots with
# empty quotations look alike, so a missing change is only noted); the next
# 't' waits until the fade is over.
for step in 1 2 3 4 5 6 7; do
    xdotool type t
    wait_change "$scratch/broken.png" 20 || note "broken: no change on the screen after 't' $step"
    changed=$(now_ns)
    shot "$scratch/broken.png"
    stays_alive "$run" "broken: the saver ended while loading broken pictures" "$changed"
done
end_case broken

fresh preferences
add_picture "$dir" 1 white
if [[ $kind == d3d ]]; then
    # Shorter than its 4 bytes: ignored, so the default, Direct3D.
    printf '\1\0' >"$dir/preferences.raw"
else
    # -1, what OK stores when nothing was selected: any value but 0 is OpenGL.
    printf '\xff\xff\xff\xff' >"$dir/preferences.raw"
fi
run_case preferences
check_picture "$scratch/preferences.png" white
end_case preferences

echo "ok: $kind with bad data"
