# Pours the page's script and the linked intro into the page template: one file that needs
# nothing else. Run as cmake -DTEMPLATE=... -DPAGE_SCRIPT=... -DINTRO_SCRIPT=... -DAUDIO_WASM=...
# -DOUTPUT=... -P make_page.cmake.
cmake_minimum_required(VERSION 3.25)
file(READ ${TEMPLATE} page)
file(READ ${PAGE_SCRIPT} page_script)
file(READ ${INTRO_SCRIPT} intro_script)
foreach(script page_script intro_script)
    # Inside a script element only this sequence could end it early.
    string(FIND "${${script}}" "</script" early)
    if(NOT early EQUAL -1)
        message(FATAL_ERROR "${script} holds </script and cannot be inlined")
    endif()
endforeach()
# The music's module goes in as base64, which the page decodes for its audio worklet.
execute_process(COMMAND base64 -w 0 ${AUDIO_WASM} OUTPUT_VARIABLE audio_wasm RESULT_VARIABLE failed)
if(failed)
    message(FATAL_ERROR "cannot encode ${AUDIO_WASM}")
endif()
# Placeholders are replaced one by one, the scripts last, so that nothing in them is taken
# for a placeholder.
string(REPLACE "@AUDIO_WASM@" "${audio_wasm}" page "${page}")
string(REPLACE "@PAGE_SCRIPT@" "${page_script}" page "${page}")
string(REPLACE "@INTRO_SCRIPT@" "${intro_script}" page "${page}")
file(WRITE ${OUTPUT}.part "${page}")
file(RENAME ${OUTPUT}.part ${OUTPUT})
