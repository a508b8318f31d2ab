# Loader tests: detection and sizing, the XM, MOD and S3M loaders, normalisation and
# malformed input, all on fixtures built in code by the module writer.
foreach(name sizing xm normalise mod s3m malformed)
    intro_add_test(module_loader_${name}_test LABEL engine ${CMAKE_CURRENT_LIST_DIR}/loader_${name}_test.cpp)
endforeach()
