// Placeholder entry; replaced by the runner's start-up once the shell exists.
int main() { return 0; }
