# cmake -DLAYOUT=<cmake/LayOutDist.cmake> -DWORK=<scratch folder> -P CheckDistLayout.cmake
#
# A rebuild lays out the build's files in the dist folder again and leaves
# the user's alone: a picture added, a quotations file edited, a sample
# picture replaced or removed. The build's own unchanged files follow their
# sources, also when a source goes. All of it on a scratch repository and
# dist folder, never a build's real one.
file(REMOVE_RECURSE "${WORK}")
set(repo "${WORK}/repo")
set(dist "${WORK}/dist")
set(manifest "${WORK}/manifest.txt")
set(list "${WORK}/files.txt")

function(expect_missing what path)
    if(EXISTS "${path}")
        message(SEND_ERROR "FAIL: ${what}: ${path} is there")
    endif()
endfunction()
function(expect_text path text)
    if(EXISTS "${path}")
        file(READ "${path}" got)
    else()
        set(got "<no file>")
    endif()
    if(NOT got STREQUAL text)
        message(SEND_ERROR "FAIL: ${path} holds '${got}', expected '${text}'")
    endif()
endfunction()
# lay_out(<step>): runs the layout as the dist target does; its output in
# <step>_output.
macro(lay_out step)
    execute_process(COMMAND ${CMAKE_COMMAND} -DDIST=${dist} -DMANIFEST=${manifest}
                            -DDATA=${repo}/data -DFILES=${list} -P ${LAYOUT}
                    OUTPUT_VARIABLE ${step}_output ERROR_VARIABLE ${step}_output
                    RESULT_VARIABLE code)
    message(STATUS "${step}: ${${step}_output}")
    if(NOT code EQUAL 0)
        message(FATAL_ERROR "FAIL: the layout (${step}) ended with ${code}")
    endif()
endmacro()

# The repository: its data/ folder, and files of the build laid out by name.
file(WRITE "${repo}/data/quotes.txt" "repository quote\tAuthor\n")
file(WRITE "${repo}/data/notes/readme.txt" "repository notes\n")
file(WRITE "${repo}/built/saver.scr" "program 1")
file(WRITE "${repo}/built/1.jpg" "sample 1")
file(WRITE "${repo}/built/2.jpg" "sample 2")
file(WRITE "${repo}/built/3.jpg" "sample 3")
file(WRITE "${list}" "wendmere.scr|${repo}/built/saver.scr\n"
                     "data/images/1.jpg|${repo}/built/1.jpg\n"
                     "data/images/2.jpg|${repo}/built/2.jpg\n"
                     "data/images/3.jpg|${repo}/built/3.jpg\n")

lay_out(first)
expect_text("${dist}/wendmere.scr" "program 1")
expect_text("${dist}/data/quotes.txt" "repository quote\tAuthor\n")
expect_text("${dist}/data/notes/readme.txt" "repository notes\n")
expect_text("${dist}/data/images/2.jpg" "sample 2")

# The user adds a picture, edits the quotations, replaces one sample and
# removes another; the repository changes its program and notes.
file(WRITE "${dist}/data/images/6.jpg" "user picture")
file(WRITE "${dist}/data/quotes.txt" "user quote\tMe\n")
file(WRITE "${dist}/data/images/1.jpg" "user's own 1")
file(REMOVE "${dist}/data/images/2.jpg")
file(WRITE "${repo}/built/saver.scr" "program 2")
file(WRITE "${repo}/data/notes/readme.txt" "repository notes, changed\n")
lay_out(rebuild)
expect_text("${dist}/data/images/6.jpg" "user picture")
expect_text("${dist}/data/quotes.txt" "user quote\tMe\n")
expect_text("${dist}/data/images/1.jpg" "user's own 1")
expect_missing("a sample picture the user removed is laid out again"
               "${dist}/data/images/2.jpg")
expect_text("${dist}/data/images/3.jpg" "sample 3")
expect_text("${dist}/wendmere.scr" "program 2")
expect_text("${dist}/data/notes/readme.txt" "repository notes, changed\n")
if(NOT rebuild_output MATCHES "kept data/quotes\\.txt")
    message(SEND_ERROR "FAIL: the build output does not name the kept quotations file")
endif()

# The repository changes the quotations too, drops its notes and a sample
# the user replaced: the user's files stay, the build's unchanged one goes.
file(WRITE "${repo}/data/quotes.txt" "repository quote, changed\tAuthor\n")
file(REMOVE_RECURSE "${repo}/data/notes")
file(WRITE "${list}" "wendmere.scr|${repo}/built/saver.scr\n"
                     "data/images/3.jpg|${repo}/built/3.jpg\n")
lay_out(sources_gone)
expect_text("${dist}/data/quotes.txt" "user quote\tMe\n")
expect_missing("a file of the build whose source went is still there"
               "${dist}/data/notes/readme.txt")
expect_text("${dist}/data/images/1.jpg" "user's own 1")
expect_text("${dist}/data/images/6.jpg" "user picture")

# A folder laid out before the manifest existed: the user's changes there
# stand, its program is the build's, its files equal to the build's are
# adopted (and then follow their sources).
file(REMOVE "${manifest}")
file(WRITE "${repo}/built/saver.scr" "program 3")
lay_out(no_manifest)
expect_text("${dist}/data/quotes.txt" "user quote\tMe\n")
expect_text("${dist}/wendmere.scr" "program 3")
file(WRITE "${repo}/built/3.jpg" "sample 3, changed")
lay_out(adopted)
expect_text("${dist}/data/images/3.jpg" "sample 3, changed")
expect_text("${dist}/data/images/6.jpg" "user picture")

# A dist folder removed whole gets everything again.
file(REMOVE_RECURSE "${dist}")
lay_out(fresh)
expect_text("${dist}/data/quotes.txt" "repository quote, changed\tAuthor\n")
expect_text("${dist}/data/images/3.jpg" "sample 3, changed")
expect_text("${dist}/wendmere.scr" "program 3")
