# Compiled-in defaults of the deployment settings. Every one can be overridden at
# run time by a command-line flag or a TOVIRA_* environment variable.
set(TOVIRA_SITE_ROOT "http://127.0.0.1:18080/" CACHE STRING "Application-server site root (ends with /)")
set(TOVIRA_ASSET_BASE "http://127.0.0.1:18081/" CACHE STRING "Asset-server base address (ends with /)")
# The two 7-byte keys are shared with the asset generator: packaged and served files
# are scrambled with them, so changing one means regenerating the package.
set(TOVIRA_MODEL_KEY "0x3A,0x11,0x7F,0xC2,0x05,0x99,0x4E" CACHE STRING "Model-file key: 7 bytes, comma-separated (decimal or 0x hex)")
set(TOVIRA_MOTION_KEY "0x12,0x34,0x56,0x78,0x9A,0xBC,0xDE" CACHE STRING "Motion-configuration key: 7 bytes, comma-separated")
set(TOVIRA_ANALYTICS_KEY "4f1c9a7e2b6d3058c1e9f4a27b8d6c30" CACHE STRING "Analytics application key (32 hex digits)")
set(TOVIRA_ANALYTICS_CHANNEL "360" CACHE STRING "Analytics channel")
set(TOVIRA_WECHAT_APPID "wx0000000000000000" CACHE STRING "Messenger AppID")
set(TOVIRA_GIF_ENCODER_ID "com.tovira.gifencoder" CACHE STRING "GIF-encoder extension identifier")

configure_file("${CMAKE_CURRENT_LIST_DIR}/BuildConfig.h.in" "${CMAKE_BINARY_DIR}/generated/tovira/BuildConfig.h" @ONLY)
add_library(tovira_build_config INTERFACE)
target_include_directories(tovira_build_config INTERFACE "${CMAKE_BINARY_DIR}/generated")
