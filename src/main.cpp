// Placeholder until the real platform is installed here.
int main() { return 0; }
