#include <gtest/gtest.h>
#include <gtk/gtk.h>

// Real-engine tests drive GTK and WebKit on the display that tests/with_display.sh provides.
int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (!gtk_init_check(&argc, &argv)) {
    std::fprintf(stderr, "no display: run these tests under tests/with_display.sh\n");
    return 1;
  }
  return RUN_ALL_TESTS();
}
