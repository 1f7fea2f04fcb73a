# The plug-in's VST3 and LV2 wrappers are compiled from a copy of JUCE's juce_audio_plugin_client with
# patches/juce_audio_plugin_client.patch applied: JUCE 7.0.5's wrappers parse the host's saved state and
# take the host's blocks without the bounds a damaged project or a careless host needs
# (docs/damaged-projects.md). Included after find_package(JUCE); the copy is refreshed at every configure
# and rewritten only where it changed, so an unchanged patch recompiles nothing.
set(LUMARIS_CLIENT_PATCH ${CMAKE_CURRENT_LIST_DIR}/../patches/juce_audio_plugin_client.patch)
get_filename_component(LUMARIS_CLIENT_PATCH ${LUMARIS_CLIENT_PATCH} ABSOLUTE)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${LUMARIS_CLIENT_PATCH})

get_target_property(lumaris_juce_modules juce::juce_audio_plugin_client INTERFACE_JUCE_MODULE_PATH)
set(lumaris_client_source ${lumaris_juce_modules}/juce_audio_plugin_client)
set(lumaris_client_copy ${CMAKE_BINARY_DIR}/juce-patched/juce_audio_plugin_client)
set(lumaris_client_staging ${CMAKE_BINARY_DIR}/juce-patched/staging)
if(NOT EXISTS ${lumaris_client_source}/VST3/juce_VST3_Wrapper.cpp)
    message(FATAL_ERROR "JUCE's plug-in wrappers are not at ${lumaris_client_source}")
endif()

# Only the two wrappers and the files that include them are copied: every other file of the module is
# taken from JUCE's folder, so that each header is one file to the compiler.
set(lumaris_client_files
    juce_audio_plugin_client_VST3.cpp VST3/juce_VST3_Wrapper.cpp
    juce_audio_plugin_client_LV2.cpp LV2/juce_LV2_Client.cpp)
find_program(LUMARIS_PATCH_PROGRAM patch REQUIRED)
file(REMOVE_RECURSE ${lumaris_client_staging})
foreach(file ${lumaris_client_files})
    # Debian ships the sources with CRLF line ends; the patch is plain LF text.
    file(READ ${lumaris_client_source}/${file} text)
    string(REPLACE "\r\n" "\n" text "${text}")
    file(WRITE ${lumaris_client_staging}/${file} "${text}")
endforeach()
execute_process(
    COMMAND ${LUMARIS_PATCH_PROGRAM} -p1 --batch --forward --no-backup-if-mismatch -i ${LUMARIS_CLIENT_PATCH}
    WORKING_DIRECTORY ${lumaris_client_staging}
    RESULT_VARIABLE lumaris_patch_result
    OUTPUT_VARIABLE lumaris_patch_output
    ERROR_VARIABLE lumaris_patch_output)
if(NOT lumaris_patch_result EQUAL 0)
    message(FATAL_ERROR "${LUMARIS_CLIENT_PATCH} does not apply to ${lumaris_client_source}:\n${lumaris_patch_output}")
endif()
foreach(file ${lumaris_client_files})
    get_filename_component(folder ${lumaris_client_copy}/${file} DIRECTORY)
    file(MAKE_DIRECTORY ${folder})
    file(COPY_FILE ${lumaris_client_staging}/${file} ${lumaris_client_copy}/${file} ONLY_IF_DIFFERENT)
endforeach()
file(REMOVE_RECURSE ${lumaris_client_staging})

# The format targets take their wrapper source from these interface libraries.
foreach(format VST3 LV2)
    set(wrapper juce_audio_plugin_client_${format}.cpp)
    get_target_property(sources juce_audio_plugin_client_${format} INTERFACE_SOURCES)
    list(FIND sources ${lumaris_client_source}/${wrapper} index)
    if(index LESS 0)
        message(FATAL_ERROR "juce_audio_plugin_client_${format} does not compile ${lumaris_client_source}/${wrapper}")
    endif()
    list(REMOVE_AT sources ${index})
    list(INSERT sources ${index} ${lumaris_client_copy}/${wrapper})
    set_property(TARGET juce_audio_plugin_client_${format} PROPERTY INTERFACE_SOURCES ${sources})
endforeach()
