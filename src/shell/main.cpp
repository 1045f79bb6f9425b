#include "shell/program.h"
#include "widgets/error_box.h"

int main(int argc, char** argv)
{
    PlamApplication application(argc, argv);
    return runProgram();
}
