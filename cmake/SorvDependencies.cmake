# Outside libraries, found once for the whole tree. Areas link the imported targets they need.
find_package(Qt6 6.4 REQUIRED COMPONENTS Core Gui Concurrent Network Test)
if(SORV_BUILD_APP)
  find_package(Qt6 6.4 REQUIRED COMPONENTS Quick QuickControls2 Qml Svg ShaderTools)
endif()
find_package(nlohmann_json 3.10 REQUIRED)
find_package(Threads REQUIRED)
find_package(PkgConfig REQUIRED)

# pkg-config modules, each an IMPORTED target PkgConfig::<name> when present.
foreach(mod sndfile soxr libavformat libavcodec libavutil libswresample libswscale fftw3f rtaudio rtmidi
            lilv-0 suil-0 jack alsa libsecret-1 cairo x11)
  string(REPLACE "-" "_" var ${mod})
  pkg_check_modules(${var} IMPORTED_TARGET QUIET ${mod})
endforeach()
