int VanishedLibraryValue() { return 0; }
