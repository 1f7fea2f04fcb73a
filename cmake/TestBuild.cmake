# Test seams exist only in test builds: pause points in the VST3 wrapper, the C functions a raw caller
# finds with dlsym(), the settings save hook. One define decides, LUMARIS_TEST_SEAMS: src/shell/PausePoint.h
# makes every pause point an empty inline function without it, and PausePoint.cpp, the one file that
# defines the seams, is compiled only with it.
# - Lumaris2TestSeams: linked by a test target, it gives it the define and the seams' definitions (the unit
#   tests set the settings save hook; the shared code leaves it an undefined weak symbol).
# - Lumaris2Test_VST3: the VST3 with its pause points, for the raw caller's forced tests. Only its wrapper
#   translation unit and the seam file are compiled again; everything else is the shared code's.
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

set(LUMARIS_TEST_VST3_BUNDLE "${CMAKE_BINARY_DIR}/Lumaris2_test_artefacts/$<CONFIG>/VST3/${LUMARIS_PRODUCT_NAME}.vst3")
get_target_property(lumaris_vst3_wrapper juce_audio_plugin_client_VST3 INTERFACE_SOURCES)
list(FILTER lumaris_vst3_wrapper INCLUDE REGEX "/juce_audio_plugin_client_VST3\\.cpp$")
if(NOT lumaris_vst3_wrapper MATCHES "juce-patched")
    message(FATAL_ERROR "The test build's VST3 wrapper is not the patched copy: ${lumaris_vst3_wrapper}")
endif()
add_library(Lumaris2Test_VST3 MODULE ${lumaris_vst3_wrapper})
# As juce_add_plugin builds the shipped wrapper (its JucePlugin_Build_* and standard definitions).
target_compile_definitions(Lumaris2Test_VST3 PRIVATE
    $<TARGET_PROPERTY:juce_audio_plugin_client_VST3,INTERFACE_COMPILE_DEFINITIONS>)
target_include_directories(Lumaris2Test_VST3 PRIVATE $<TARGET_PROPERTY:Lumaris2,INCLUDE_DIRECTORIES>)
target_link_libraries(Lumaris2Test_VST3 PRIVATE Lumaris2 Lumaris2TestSeams)
set(lumaris_test_map ${CMAKE_CURRENT_LIST_DIR}/exports/TestSeams.map)
# Kept mapped once loaded, as the shipped formats are (CMakeLists.txt).
target_link_options(Lumaris2Test_VST3 PRIVATE "-Wl,--no-undefined" "-Wl,-z,nodelete"
                    "LINKER:--version-script=${lumaris_test_map}")
if(JUCE_TARGET_ARCHITECTURE)
    set(lumaris_architecture ${JUCE_TARGET_ARCHITECTURE})
else()
    set(lumaris_architecture ${CMAKE_SYSTEM_PROCESSOR})
endif()
set_target_properties(Lumaris2Test_VST3 PROPERTIES
    LINK_DEPENDS ${lumaris_test_map}
    OUTPUT_NAME "${LUMARIS_PRODUCT_NAME}"
    PREFIX ""
    SUFFIX .so
    LIBRARY_OUTPUT_DIRECTORY "${LUMARIS_TEST_VST3_BUNDLE}/Contents/${lumaris_architecture}-linux"
    POSITION_INDEPENDENT_CODE TRUE
    VISIBILITY_INLINES_HIDDEN TRUE
    C_VISIBILITY_PRESET hidden
    CXX_VISIBILITY_PRESET hidden)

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
