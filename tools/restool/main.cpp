/*
 * Hands the command line and standard streams to RestoolMain.
 */
#include "restool.h"

int main(int argc, char** argv) { return RestoolMain(argc, argv, stdout, stderr); }
