#include "src/app.hpp"

int main() { return velmora::app::run(); }
