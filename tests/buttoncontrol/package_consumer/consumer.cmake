# Programs outside this tree that use the installed library: one linked through
# find_package, and two written from the headers alone that load the library with dlopen
# (one of them the example host the README points to). All are built with
# AddressSanitizer. No C++ standard is set here: the package says it.
cmake_minimum_required(VERSION 3.25)
project(CorvatileConsumer LANGUAGES CXX)
find_package(Corvatile 16 REQUIRED)
find_package(Qt6 REQUIRED COMPONENTS Widgets)
add_compile_options(-fsanitize=address -fno-omit-frame-pointer)
add_link_options(-fsanitize=address)

add_executable(consumer main.cpp)
target_link_libraries(consumer PRIVATE Corvatile::Corvatile)

# Headers only: the library is loaded at run time through its class factory.
add_executable(dlopen_host dlopen_host.cpp)
target_include_directories(dlopen_host PRIVATE $<TARGET_PROPERTY:Corvatile::Corvatile,INTERFACE_INCLUDE_DIRECTORIES>)
target_compile_features(dlopen_host PRIVATE $<TARGET_PROPERTY:Corvatile::Corvatile,INTERFACE_COMPILE_FEATURES>)
target_link_libraries(dlopen_host PRIVATE Qt6::Widgets ${CMAKE_DL_LIBS})

# The example the README shows to dlopen users, copied in as a user would.
add_executable(example_host plimsor_host.cpp)
target_include_directories(example_host PRIVATE $<TARGET_PROPERTY:Corvatile::Corvatile,INTERFACE_INCLUDE_DIRECTORIES>)
target_compile_features(example_host PRIVATE $<TARGET_PROPERTY:Corvatile::Corvatile,INTERFACE_COMPILE_FEATURES>)
target_link_libraries(example_host PRIVATE Qt6::Widgets ${CMAKE_DL_LIBS})
