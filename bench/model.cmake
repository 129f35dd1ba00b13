lumo_add_bench(lumo_model_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/model_bench.cpp)
