# Shared compile settings for every target of the project.
add_library(orvanta_warnings INTERFACE)
target_compile_options(orvanta_warnings INTERFACE
    -Wall -Wextra -Werror -Wno-missing-field-initializers)
target_compile_definitions(orvanta_warnings INTERFACE
    QT_DISABLE_DEPRECATED_BEFORE=0x060000)
if(ORVANTA_SANITIZE)
    target_compile_options(orvanta_warnings INTERFACE -fsanitize=address,undefined
        -fno-omit-frame-pointer)
    target_link_options(orvanta_warnings INTERFACE -fsanitize=address,undefined)
endif()

# Collects the sources of a folder tree; new files are picked up at the next build.
function(orvanta_glob_sources out_var)
    set(dirs ${ARGN})
    set(result)
    foreach(dir IN LISTS dirs)
        file(GLOB_RECURSE found CONFIGURE_DEPENDS
            ${dir}/*.cpp ${dir}/*.h ${dir}/*.qrc)
        list(APPEND result ${found})
    endforeach()
    set(${out_var} ${result} PARENT_SCOPE)
endfunction()

# The application's code is built once, as shared libraries that App, the plug-ins, the tests and
# the tools link: such a library exports every symbol instead of marking each class.
function(orvanta_export_all target)
    set_target_properties(${target} PROPERTIES CXX_VISIBILITY_PRESET default)
endfunction()
