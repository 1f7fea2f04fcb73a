# Test seams exist only in test builds: pause points in the VST3 wrapper, the C functions a raw caller
# finds with dlsym(), the settings save hook. One define decides, LUMARIS_TEST_SEAMS: src/shell/PausePoint.h
# makes every pause point an empty inline function without it, and PausePoint.cpp, the one file that
# defines the seams, is compiled only with it.
# - Lumaris2TestSeams: linked by a test target, it gives it the define and the seams' definitions (the unit
#   tests set the settings save hook; the shared code leaves it an undefined weak symbol).
# - Lumaris2Test_VST3: the VST3 with its pause points, for the raw caller's forced tests; Lumaris2Test_LV2:
#   the LV2 with the test functions, for the LV2 caller's display changes beside creations. Only a
#   format's wrapper translation unit and the seam file are compiled again; everything else is the shared
#   code's.
# Included after juce_add_plugin and cmake/PatchedJuce.cmake (the wrapper compiled is the patched copy).
add_library(Lumaris2_seams OBJECT ${LUMARIS_SEAM_SOURCES})
target_compile_definitions(Lumaris2_seams PRIVATE $<TARGET_PROPERTY:Lumaris2,COMPILE_DEFINITIONS> LUMARIS_TEST_SEAMS=1)
target_include_directories(Lumaris2_seams PRIVATE $<TARGET_PROPERTY:Lumaris2,INCLUDE_DIRECTORIES>)
target_compile_options(Lumaris2_seams PRIVATE $<TARGET_PROPERTY:Lumaris2,COMPILE_OPTIONS>)
set_source_files_properties(${LUMARIS_SEAM_SOURCES} PROPERTIES
    COMPILE_OPTIONS "-Wall;-Wextra;-Wshadow;-Wno-sign-conversion;-Wno-unused-parameter")
set_target_properties(Lumaris2_seams PROPERTIES
    POSITION_INDEPENDENT_CODE TRUE
    VISIBILITY_INLINES_HIDDEN TRUE
    CXX_VISIBILITY_PRESET hidden)
add_dependencies(Lumaris2_seams Lumaris2Resources)

add_library(Lumaris2TestSeams INTERFACE)
target_compile_definitions(Lumaris2TestSeams INTERFACE LUMARIS_TEST_SEAMS=1)
target_sources(Lumaris2TestSeams INTERFACE $<TARGET_OBJECTS:Lumaris2_seams>)
add_dependencies(Lumaris2TestSeams Lumaris2_seams)

# The test builds of the formats: each the shipped wrapper's one translation unit (the patched copy) and
# the seams, linked with the shared code into a library named as the shipped one, in OUTPUT_DIRECTORY.
function(lumaris_add_test_format format output_directory)
    get_target_property(wrapper juce_audio_plugin_client_${format} INTERFACE_SOURCES)
    list(FILTER wrapper INCLUDE REGEX "/juce_audio_plugin_client_${format}\\.cpp$")
    if(NOT wrapper MATCHES "juce-patched")
        message(FATAL_ERROR "The test build's ${format} wrapper is not the patched copy: ${wrapper}")
    endif()
    set(target Lumaris2Test_${format})
    add_library(${target} MODULE ${wrapper})
    # As juce_add_plugin builds the shipped wrapper (its JucePlugin_Build_* and standard definitions).
    target_compile_definitions(${target} PRIVATE
        $<TARGET_PROPERTY:juce_audio_plugin_client_${format},INTERFACE_COMPILE_DEFINITIONS>)
    target_include_directories(${target} PRIVATE $<TARGET_PROPERTY:Lumaris2,INCLUDE_DIRECTORIES>)
    target_link_libraries(${target} PRIVATE Lumaris2 Lumaris2TestSeams)
    set(map ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/exports/TestSeams${format}.map)
    # Kept mapped once loaded, as the shipped formats are.
    target_link_options(${target} PRIVATE "-Wl,--no-undefined" "-Wl,-z,nodelete" "LINKER:--version-script=${map}")
    set_target_properties(${target} PROPERTIES
        LINK_DEPENDS ${map}
        OUTPUT_NAME "${LUMARIS_PRODUCT_NAME}"
        SUFFIX .so
        LIBRARY_OUTPUT_DIRECTORY "${output_directory}"
        POSITION_INDEPENDENT_CODE TRUE
        VISIBILITY_INLINES_HIDDEN TRUE
        C_VISIBILITY_PRESET hidden
        CXX_VISIBILITY_PRESET hidden)
endfunction()

if(JUCE_TARGET_ARCHITECTURE)
    set(lumaris_architecture ${JUCE_TARGET_ARCHITECTURE})
else()
    set(lumaris_architecture ${CMAKE_SYSTEM_PROCESSOR})
endif()
set(LUMARIS_TEST_VST3_BUNDLE "${CMAKE_BINARY_DIR}/Lumaris2_test_artefacts/$<CONFIG>/VST3/${LUMARIS_PRODUCT_NAME}.vst3")
lumaris_add_test_format(VST3 "${LUMARIS_TEST_VST3_BUNDLE}/Contents/${lumaris_architecture}-linux")
set_target_properties(Lumaris2Test_VST3 PROPERTIES PREFIX "")

# The LV2's library as the shipped one is named, in a bundle of its own with the shipped bundle's Turtle
# files beside it (a caller reads the ports there).
set(LUMARIS_TEST_LV2_BUNDLE "${CMAKE_BINARY_DIR}/Lumaris2_test_artefacts/$<CONFIG>/LV2/${LUMARIS_PRODUCT_NAME}.lv2")
lumaris_add_test_format(LV2 "${LUMARIS_TEST_LV2_BUNDLE}")
set_target_properties(Lumaris2Test_LV2 PROPERTIES PREFIX "lib")
add_dependencies(Lumaris2Test_LV2 Lumaris2_LV2)
add_custom_command(TARGET Lumaris2Test_LV2 POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E copy_if_different "$<TARGET_FILE_DIR:Lumaris2_LV2>/dsp.ttl"
            "$<TARGET_FILE_DIR:Lumaris2_LV2>/manifest.ttl" "$<TARGET_FILE_DIR:Lumaris2_LV2>/ui.ttl"
            "$<TARGET_FILE_DIR:Lumaris2Test_LV2>"
    VERBATIM)

# The build refuses a shipped target that takes the seams: the shared code, its layers and the formats a
# user installs never link, compile or define them. Checked once every target is made.
function(lumaris_refuse_seams)
    foreach(target IN LISTS ARGN)
        if(NOT TARGET ${target})
            continue()
        endif()
        foreach(property LINK_LIBRARIES INTERFACE_LINK_LIBRARIES SOURCES INTERFACE_SOURCES COMPILE_DEFINITIONS
                         INTERFACE_COMPILE_DEFINITIONS)
            get_target_property(value ${target} ${property})
            if(value MATCHES "Lumaris2TestSeams|Lumaris2_seams|LUMARIS_TEST_SEAMS")
                message(FATAL_ERROR "${target} takes the test seams (${property}): they belong in test builds only")
            endif()
        endforeach()
    endforeach()
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL lumaris_refuse_seams
               Lumaris2 ${LUMARIS_LAYER_TARGETS} Lumaris2_VST3 Lumaris2_LV2 Lumaris2_Standalone)
