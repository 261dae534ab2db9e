// quorrin-photo: files photos and videos into a folder tree by date. Start-up only; see app/application.h.
#include "app/application.h"

int main(int argc, char** argv) { return quorrin::RunApplication(argc, argv); }
