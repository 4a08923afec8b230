// Placeholder entry point until the desktop layer lands.
int main() { return 0; }
