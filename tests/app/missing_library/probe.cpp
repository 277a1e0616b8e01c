// A program whose library is nowhere the loader looks: it ends before main, as an
// installer does on a machine that lacks one of its libraries.
int VanishedLibraryValue();

int main() { return VanishedLibraryValue(); }
