#include "error_box.h"
#include "program.h"

int main(int argc, char** argv)
{
    PlamApplication application(argc, argv);
    return runProgram();
}
