# zelmo-db, the administrator's tool (copying a database between SQLite and PostgreSQL).
add_executable(zelmo-db ${CMAKE_SOURCE_DIR}/tools/zelmo-db/zelmo_db_main.cpp
               ${CMAKE_SOURCE_DIR}/tools/zelmo-db/db_copy.cpp
               ${CMAKE_SOURCE_DIR}/tools/zelmo-db/db_copy.h)
target_include_directories(zelmo-db PRIVATE ${CMAKE_SOURCE_DIR})
target_link_libraries(zelmo-db PRIVATE zelmo_store)
