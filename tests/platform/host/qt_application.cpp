// The Qt host tests' program: the offscreen platform, silent audio, the desktop scale
// given by --scale=F, and one QApplication for every test.
#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>
#include <cstring>

namespace {

// Made before the first test and destroyed after the last, before the static teardown
// that Qt's own objects must not go through.
class QtApplication : public testing::Environment {
public:
    void SetUp() override {
        QApplication::setAttribute(Qt::AA_DontUseNativeMenuBar);
        app_ = new QApplication(argc_, argv_);
    }
    void TearDown() override {
        delete app_;
        app_ = nullptr;
    }

private:
    int argc_ = 1;
    char name_[17] = "sorvane_qt_tests";
    char* argv_[2] = {name_, nullptr};
    QApplication* app_ = nullptr;
};

}  // namespace

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--scale=", 8) == 0) setenv("QT_SCALE_FACTOR", argv[i] + 8, 1);
    testing::AddGlobalTestEnvironment(new QtApplication);
    return RUN_ALL_TESTS();
}
