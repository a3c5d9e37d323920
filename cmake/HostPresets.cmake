# The factory presets where hosts look for them, rewritten by kl24-host-presets after every link of
# the plug-in, from the presets it embeds: LV2 presets inside the bundle, and .vstpreset files in
# "VST3 Presets/<vendor>/<plug-in>" beside the VST3 bundle (installed to share/vst3/presets).
set(KL24_VST3_PRESET_ROOT "${CMAKE_BINARY_DIR}/KL24_artefacts/$<CONFIG>/VST3 Presets")
set(KL24_VST3_PRESET_FOLDER "Tolvane Audio/KL-24 Studio Compressor")
# A new kl24-host-presets links the plug-ins again, so that its files are written again.
get_target_property(_kl24_host_presets_dir kl24-host-presets BINARY_DIR)
foreach(_format IN ITEMS LV2 VST3)
    add_dependencies(KL24_${_format} kl24-host-presets)
    set_property(TARGET KL24_${_format} APPEND PROPERTY LINK_DEPENDS "${_kl24_host_presets_dir}/kl24-host-presets")
endforeach()
add_custom_command(TARGET KL24_LV2 POST_BUILD
    COMMAND kl24-host-presets --lv2 "${CMAKE_BINARY_DIR}/KL24_artefacts/$<CONFIG>/LV2/KL-24 Studio Compressor.lv2"
    VERBATIM)
add_custom_command(TARGET KL24_VST3 POST_BUILD
    COMMAND kl24-host-presets --vst3 "${KL24_VST3_PRESET_ROOT}/${KL24_VST3_PRESET_FOLDER}"
    VERBATIM)
