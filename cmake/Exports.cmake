# The plug-in's libraries export what their hosts look up and nothing else (cmake/exports/*.map): with
# the product's own symbols global, a host that loads plug-ins with global symbols could bind another
# plug-in's calls to ours. The maps make local the weak and GNU-unique copies of libstdc++'s templates
# too (std::piecewise_construct, make_shared's type tag, to_chars' digits): constants and tags, compared
# by value or by type name, so no module needs to share our copy; local, they also no longer keep the
# library from unloading. The Standalone, an executable, exports nothing of its own without being asked;
# the shipped_exports test checks all three (tools/scripts/check_exports.py).
# Included after juce_add_plugin.
foreach(format VST3 LV2)
    set(map ${CMAKE_CURRENT_LIST_DIR}/exports/${format}.map)
    target_link_options(Lumaris2_${format} PRIVATE "LINKER:--version-script=${map}")
    set_property(TARGET Lumaris2_${format} APPEND PROPERTY LINK_DEPENDS ${map})
endforeach()
