# Four of JUCE 7.0.5's modules are compiled from patched copies of Debian's sources, at configure time,
# each with the series of fixes in patches/<module> (one fault a file, its header says what and why):
# - juce_audio_plugin_client: the VST3, LV2 and Standalone wrappers parse the host's saved state and take
#   the host's blocks without the bounds a damaged project or a careless host needs, and the Standalone
#   reads its own settings file and a state file the user loads without them (docs/damaged-projects.md)
#   and quits on SIGTERM and SIGINT without saving; the Linux message thread, shared by the instances,
#   came back refusing every message when a host made an instance while releasing the last; a VST3 view
#   given no run loop was attached and resized beside JUCE's own message thread.
# - juce_gui_basics: X11 window code that judged queued mouse and key events by a live query, that held
#   on to a press whose release went to another client's window, that let Xlib end a host over an
#   error on the plug-in's own display, that asked for window manager atoms that do not exist, that
#   closed its display under other users of libXext, that took the display it kept up again after its
#   server, DISPLAY or process changed, that left each window's colormap on the server and that let its
#   server's end end the host, a button that clicked at a release away from it (docs/editor.md), and a
#   file chooser that left its killed dialog unreaped.
# - juce_core: a child process's pipe closed twice, the second time whatever file of the host's had
#   taken its number meanwhile (docs/architecture.md, "Shared libraries").
# - juce_events: the Linux message loop dispatches under the plug-in's own lock, which host threads take
#   in place of JUCE's MessageManagerLock (docs/architecture.md, "Threads").
# A number names one patch across the four folders (juce_audio_plugin_client from 0001, juce_gui_basics
# from 1001, juce_core from 2001, juce_events from 3001), so that a number alone says which. Included
# after find_package(JUCE).
# A copy is refreshed at every configure and rewritten only where it changed, so an unchanged series
# recompiles nothing; the configure fails when a patch does not apply.
find_program(LUMARIS_PATCH_PROGRAM patch REQUIRED)
get_target_property(lumaris_juce_modules juce::juce_audio_plugin_client INTERFACE_JUCE_MODULE_PATH)

# Copies the FILES (paths within the module) to <build>/juce-patched/<module> with the series in
# patches/<module> applied, one fix a file, in the order of their names. The patches fit JUCE's text as
# it is; the copy then compiles in another folder, so an include of one of the module's INCLUDES (paths
# within the module) by a path relative to a copied file names it by module path instead. The configure
# fails when a copied file no longer includes one of them, or includes another file of the module that
# is not copied by a relative path.
function(lumaris_patch_module module)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "FILES;INCLUDES")
    set(series_dir ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/../patches/${module})
    get_filename_component(series_dir ${series_dir} ABSOLUTE)
    file(GLOB series CONFIGURE_DEPENDS ${series_dir}/*.patch)
    list(SORT series)
    if(NOT series)
        message(FATAL_ERROR "No patches for ${module} in ${series_dir}")
    endif()
    set(source ${lumaris_juce_modules}/${module})
    set(copy ${CMAKE_BINARY_DIR}/juce-patched/${module})
    set(staging ${CMAKE_BINARY_DIR}/juce-patched/staging)
    file(REMOVE_RECURSE ${staging})
    foreach(file ${arg_FILES})
        if(NOT EXISTS ${source}/${file})
            message(FATAL_ERROR "JUCE's ${module} has no ${file} at ${source}")
        endif()
        # Debian ships the sources with CRLF line ends; the patches are plain LF text.
        file(READ ${source}/${file} text)
        string(REPLACE "\r\n" "\n" text "${text}")
        file(WRITE ${staging}/${file} "${text}")
    endforeach()
    foreach(patch ${series})
        set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${patch})
        # No fuzz: a patch that no longer fits exactly is a patch to look at again.
        execute_process(
            COMMAND ${LUMARIS_PATCH_PROGRAM} -p1 --batch --forward --fuzz=0 --no-backup-if-mismatch -i ${patch}
            WORKING_DIRECTORY ${staging}
            RESULT_VARIABLE result
            OUTPUT_VARIABLE output
            ERROR_VARIABLE output)
        if(NOT result EQUAL 0)
            message(FATAL_ERROR "${patch} does not apply to ${source} after the patches before it:\n${output}")
        endif()
    endforeach()
    set(included)
    foreach(file ${arg_FILES})
        get_filename_component(folder ${source}/${file} DIRECTORY)
        file(READ ${staging}/${file} text)
        string(REGEX MATCHALL "#include \"[^\"]+\"" includes "${text}")
        foreach(include ${includes})
            string(REGEX REPLACE "#include \"([^\"]+)\"" "\\1" path "${include}")
            get_filename_component(path ${folder}/${path} ABSOLUTE)
            file(RELATIVE_PATH path ${source} ${path})
            if(path IN_LIST arg_INCLUDES)
                string(REPLACE "${include}" "#include <${module}/${path}>" text "${text}")
                list(APPEND included ${path})
            elseif(EXISTS ${source}/${path} AND NOT path IN_LIST arg_FILES)
                message(FATAL_ERROR "${source}/${file} includes ${path}, neither copied nor named by module path")
            endif()
        endforeach()
        file(WRITE ${staging}/${file} "${text}")
    endforeach()
    foreach(include ${arg_INCLUDES})
        if(NOT include IN_LIST included)
            message(FATAL_ERROR "No file copied from ${source} includes ${include}")
        endif()
    endforeach()
    foreach(file ${arg_FILES})
        get_filename_component(folder ${copy}/${file} DIRECTORY)
        file(MAKE_DIRECTORY ${folder})
        file(COPY_FILE ${staging}/${file} ${copy}/${file} ONLY_IF_DIFFERENT)
    endforeach()
    file(REMOVE_RECURSE ${staging})
endfunction()

# An interface library compiles the copy of a source in place of JUCE's.
function(lumaris_compile_copy target source copy)
    get_target_property(sources ${target} INTERFACE_SOURCES)
    list(FIND sources ${source} index)
    if(index LESS 0)
        message(FATAL_ERROR "${target} does not compile ${source}")
    endif()
    list(REMOVE_AT sources ${index})
    list(INSERT sources ${index} ${copy})
    set_property(TARGET ${target} PROPERTY INTERFACE_SOURCES ${sources})
endfunction()

# The plug-in wrappers. Only they and the files that include them are copied: every other file of the
# module is taken from JUCE's folder, so that each header is one file to the compiler.
set(lumaris_client ${lumaris_juce_modules}/juce_audio_plugin_client)
set(lumaris_client_copy ${CMAKE_BINARY_DIR}/juce-patched/juce_audio_plugin_client)
lumaris_patch_module(juce_audio_plugin_client
    FILES juce_audio_plugin_client_VST3.cpp VST3/juce_VST3_Wrapper.cpp
          juce_audio_plugin_client_LV2.cpp LV2/juce_LV2_Client.cpp
          juce_audio_plugin_client_Standalone.cpp Standalone/juce_StandaloneFilterApp.cpp
          Standalone/juce_StandaloneFilterWindow.h utility/juce_LinuxMessageThread.h
    INCLUDES utility/juce_CheckSettingMacros.h utility/juce_IncludeSystemHeaders.h
             utility/juce_IncludeModuleHeaders.h utility/juce_WindowsHooks.h utility/juce_CreatePluginFilter.h)
foreach(format VST3 LV2 Standalone)
    set(wrapper juce_audio_plugin_client_${format}.cpp)
    lumaris_compile_copy(juce_audio_plugin_client_${format} ${lumaris_client}/${wrapper}
                         ${lumaris_client_copy}/${wrapper})
endforeach()

# Compiles the module's unity source from a copy that includes every file of the module from JUCE's
# folder, but for the patched files (paths within the module, copied by lumaris_patch_module) beside it.
# The module's one source includes every other file of the module by a path relative to itself.
function(lumaris_compile_patched_unity module)
    set(original ${lumaris_juce_modules}/${module})
    set(copy ${CMAKE_BINARY_DIR}/juce-patched/${module})
    file(READ ${original}/${module}.cpp unity)
    string(REPLACE "#include \"" "#include \"${original}/" unity "${unity}")
    foreach(patched ${ARGN})
        set(before "${unity}")
        string(REPLACE "#include \"${original}/${patched}\"" "#include \"${patched}\"" unity "${unity}")
        if(unity STREQUAL before)
            message(FATAL_ERROR "${original}/${module}.cpp does not include ${patched}")
        endif()
    endforeach()
    file(WRITE ${copy}/staging.cpp "${unity}")
    file(COPY_FILE ${copy}/staging.cpp ${copy}/${module}.cpp ONLY_IF_DIFFERENT)
    file(REMOVE ${copy}/staging.cpp)
    lumaris_compile_copy(${module} ${original}/${module}.cpp ${copy}/${module}.cpp)
endfunction()

# On Linux: the X11 window code, the button's release and the native file chooser's dialog, killed and
# never reaped; and the child process (gsettings, which JUCE's X11 code starts at each set-up), whose pipe
# was closed twice.
if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
    set(lumaris_gui_patched native/x11/juce_linux_XWindowSystem.cpp buttons/juce_Button.cpp
        native/juce_linux_FileChooser.cpp)
    lumaris_patch_module(juce_gui_basics FILES ${lumaris_gui_patched})
    lumaris_compile_patched_unity(juce_gui_basics ${lumaris_gui_patched})
    lumaris_patch_module(juce_core FILES native/juce_posix_SharedCode.h)
    lumaris_compile_patched_unity(juce_core native/juce_posix_SharedCode.h)
    set(lumaris_events_patched native/juce_linux_Messaging.cpp messages/juce_MessageManager.cpp)
    lumaris_patch_module(juce_events FILES ${lumaris_events_patched})
    lumaris_compile_patched_unity(juce_events ${lumaris_events_patched})
endif()
