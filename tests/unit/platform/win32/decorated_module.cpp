// A module whose entry points carry decorated names, as the audio library's do, spelt with
// '$' where the linker would read '@' as a symbol version.
extern "C" {

int decoratedInit(int mixRate, int channels, unsigned flags) __asm__("_FSOUND_Init$12");
int decoratedGetError() __asm__("_FSOUND_GetError$0");

__attribute__((visibility("default"))) int decoratedInit(int mixRate, int channels, unsigned flags)
{
    return mixRate == 44100 && channels == 32 && flags == 0 ? 1 : 0;
}

__attribute__((visibility("default"))) int decoratedGetError()
{
    return 7;
}
}
