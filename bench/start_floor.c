/* The floor of start_bench: a process that does nothing. */
int main(void) { return 0; }
