// The translation unit that makes the test programs' shared precompiled header
// (velmoran_test_pch in cmake/Helpers.cmake); it has nothing of its own.
