/* The yardstick of a cold start: a static C program that does nothing. Its
 * time after the page cache is dropped is what starting any program costs
 * this machine (reading one small binary, making the process). */
int main(void) { return 0; }
