# A program outside this tree that uses the installed library through find_package.
cmake_minimum_required(VERSION 3.25)
project(CorvatileConsumer LANGUAGES CXX)
set(CMAKE_CXX_STANDARD 20)
find_package(Corvatile 16 REQUIRED)
add_executable(consumer main.cpp)
target_link_libraries(consumer PRIVATE Corvatile::Corvatile)
