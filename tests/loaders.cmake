# Loader tests: detection and sizing, the XM, MOD and S3M loaders, normalisation and
# malformed input, all on fixtures built in code by the module writer.
intro_add_test(loader_sizing_test LABEL engine ${CMAKE_CURRENT_LIST_DIR}/loader_sizing_test.cpp)
intro_add_test(loader_xm_test LABEL engine ${CMAKE_CURRENT_LIST_DIR}/loader_xm_test.cpp)
intro_add_test(loader_normalise_test LABEL engine ${CMAKE_CURRENT_LIST_DIR}/loader_normalise_test.cpp)
intro_add_test(loader_mod_test LABEL engine ${CMAKE_CURRENT_LIST_DIR}/loader_mod_test.cpp)
intro_add_test(loader_s3m_test LABEL engine ${CMAKE_CURRENT_LIST_DIR}/loader_s3m_test.cpp)
intro_add_test(loader_malformed_test LABEL engine ${CMAKE_CURRENT_LIST_DIR}/loader_malformed_test.cpp)
