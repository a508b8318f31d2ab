# Pours the page's head, the values its script takes from the intro, its scripts, the audio
# worklet's processor and the linked intro into the page template: one file that needs
# nothing else. Run as cmake -DTEMPLATE=... -DPAGE_HEAD=... -DPAGE_VALUES=...
# -DPAGE_SCRIPTS=a.js;b.js -DSOUND_PROCESSOR=... -DINTRO_SCRIPT=... -DINTRO_WASM=...
# -DAUDIO_WASM=... -DOUTPUT=... -P make_page.cmake.
cmake_minimum_required(VERSION 3.25)
file(READ ${TEMPLATE} page)
file(READ ${PAGE_HEAD} page_head)
# The values come first: every script after them reads them.
file(READ ${PAGE_VALUES} page_script)
foreach(script IN LISTS PAGE_SCRIPTS)
    file(READ ${script} text)
    string(APPEND page_script "${text}")
endforeach()
file(READ ${SOUND_PROCESSOR} sound_processor)
file(READ ${INTRO_SCRIPT} intro_script)
foreach(script page_script sound_processor intro_script)
    # Inside a script element only this sequence could end it early.
    string(FIND "${${script}}" "</script" early)
    if(NOT early EQUAL -1)
        message(FATAL_ERROR "${script} holds </script and cannot be inlined")
    endif()
endforeach()
# The intro's WebAssembly and the music's module for the audio worklet go in as base64, which
# the page decodes.
foreach(wasm intro_wasm audio_wasm)
    string(TOUPPER ${wasm} file)
    execute_process(COMMAND base64 -w 0 ${${file}} OUTPUT_VARIABLE ${wasm} RESULT_VARIABLE failed)
    if(failed)
        message(FATAL_ERROR "cannot encode ${${file}}")
    endif()
endforeach()
# Placeholders are replaced one by one, the scripts last, so that nothing in them is taken
# for a placeholder.
string(REPLACE "@PAGE_HEAD@" "${page_head}" page "${page}")
string(REPLACE "@INTRO_WASM@" "${intro_wasm}" page "${page}")
string(REPLACE "@AUDIO_WASM@" "${audio_wasm}" page "${page}")
string(REPLACE "@PAGE_SCRIPT@" "${page_script}" page "${page}")
string(REPLACE "@SOUND_PROCESSOR@" "${sound_processor}" page "${page}")
string(REPLACE "@INTRO_SCRIPT@" "${intro_script}" page "${page}")
file(WRITE ${OUTPUT}.part "${page}")
file(RENAME ${OUTPUT}.part ${OUTPUT})
