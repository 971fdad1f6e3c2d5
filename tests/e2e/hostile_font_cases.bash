# Fonts in place of data\myriad.ttf that once crashed the slideshow, kept it
# deaf for seconds to minutes or held a gigabyte, for one renderer (sourced
# after saver_common.bash with renderer=0 for Direct3D or 1 for OpenGL):
# composite glyphs nested 20,000 deep or shared a million times a character,
# glyph programs that run the interpreter's cap over 2000 points, 200
# references to such a glyph, CFF subroutines of 34 million operations a
# character, and a WOFF that unpacks to 1 GiB. Each run must show its
# picture soon after its start and end with 0 within a few seconds of Escape.

source "$(dirname "${BASH_SOURCE[0]}")/data_case.bash"

# A saver that answers Escape ends within a frame or two; one busy with its
# font for tens of seconds misses this many times over.
quick=5
# From the start, with Wine's own start and the picture's load: a font that
# cost more than its bounds took from 20 s to minutes.
soon=15

for font in chain fan-out instruction-cap capped-references cff woff; do
    fresh "$font"
    add_picture "$dir" 1 blue
    printf 'Nothing is drawn where no picture is.\tTester\r\n' >"$dir/data/quotes.txt"
    "$W" "$WENDMERE_TOOLS/MakeHostileFont.exe" "$(winepath -w "$dir/data/myriad.ttf" 2>/dev/null)" \
        "$font" || fail "$font: the font was not written"
    run_case "$font"
    note "$font: first frame $first_frame s after the start"
    ((first_frame <= soon)) || fail "$font: first frame $first_frame s after the start, more than $soon s"
    check_picture "$scratch/$font.png" blue
    end_case "$font" $quick
done

echo "ok: $kind with hostile fonts"
