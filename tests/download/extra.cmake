# Something is planted at a partial file's name right after its removal, on request, in
# this program (partial_file_test.cpp).
if(TARGET download_tests)
  target_link_options(download_tests PRIVATE -Wl,--wrap=unlinkat)
endif()
