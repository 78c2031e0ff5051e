// Each export removes its own arguments from the stack (stdcall), measured around real calls.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>

#include "fixtures.h"
#include "memory_files.h"
#include "support.h"

// stackLeft(function, count, arguments): pushes the arguments right to left, calls the function
// and returns how many bytes of them are still on the stack afterwards: 0 for stdcall.
extern "C" int32_t stackLeft(const void *function, int32_t count, const int32_t *arguments);
asm(R"(
    .text
    .globl _stackLeft
_stackLeft:
    pushl %ebp
    movl %esp, %ebp
    pushl %ebx
    pushl %esi
    movl 12(%ebp), %ecx
    movl 16(%ebp), %esi
    movl %esp, %ebx
1:  testl %ecx, %ecx
    jz 2f
    pushl -4(%esi,%ecx,4)
    decl %ecx
    jmp 1b
2:  call *8(%ebp)
    movl %ebx, %eax
    subl %esp, %eax
    leal -8(%ebp), %esp
    popl %esi
    popl %ebx
    popl %ebp
    ret
)");

namespace {

int32_t arg(const void *pointer) {
    return int32_t(reinterpret_cast<intptr_t>(pointer));
}

TEST(CallingConvention, EveryExportRemovesItsArguments) {
    const Plugin &p = plugin();
    p.finalize();
    clearMemoryFiles();
    addMemoryFile("a.ogg", encodeOgg({2, 22050, 0.5, Signal::sine}));
    const FileFunctions functions = memoryFileFunctions();
    PluginInfo info;
    char extensions[8];
    PcmFormat format;
    uint8_t pcm[64];
    const char *name = "a.ogg";

    const int32_t infoArgs[] = {arg(&info)};
    EXPECT_EQ(stackLeft((const void *)p.getPluginInfo, 1, infoArgs), 0);
    const int32_t extensionArgs[] = {arg(extensions), int32_t(sizeof extensions)};
    EXPECT_EQ(stackLeft((const void *)p.getSupportedExtensions, 2, extensionArgs), 0);
    EXPECT_EQ(memcmp(extensions, "OGG", 4), 0);
    const int32_t initializeArgs[] = {2, 0};
    EXPECT_EQ(stackLeft((const void *)p.initialize, 2, initializeArgs), 0);
    const int32_t functionArgs[] = {arg(&functions)};
    EXPECT_EQ(stackLeft((const void *)p.setFileFunctions, 1, functionArgs), 0);
    const int32_t openArgs[] = {arg(name), 0};
    EXPECT_EQ(stackLeft((const void *)p.open, 2, openArgs), 0);
    EXPECT_EQ(memoryFileLog().opens, 1) << "the open went through our cdecl functions";
    const int32_t infoOfArgs[] = {0, arg(&format)};
    EXPECT_EQ(stackLeft((const void *)p.getFileInfo, 2, infoOfArgs), 0);
    EXPECT_EQ(format.nChannels, 2);
    const int32_t readArgs[] = {0, arg(pcm), int32_t(sizeof pcm)};
    EXPECT_EQ(stackLeft((const void *)p.read, 3, readArgs), 0);
    const int32_t lseekArgs[] = {0, 0, 0};
    EXPECT_EQ(stackLeft((const void *)p.lseek, 3, lseekArgs), 0);
    const int32_t closeArgs[] = {0};
    EXPECT_EQ(stackLeft((const void *)p.close, 1, closeArgs), 0);
    EXPECT_EQ(memoryFileLog().closes, 1);
    EXPECT_EQ(stackLeft((const void *)p.finalize, 0, nullptr), 0);
    p.setFileFunctions(nullptr);
    clearMemoryFiles();
}

// The same thunk sees a cdecl function leave its arguments, so the check above can fail.
int32_t __cdecl cdeclTwo(int32_t a, int32_t b) {
    return a + b;
}
TEST(CallingConvention, TheMeasureSeesArgumentsLeftByACdeclFunction) {
    const int32_t args[] = {1, 2};
    EXPECT_EQ(stackLeft((const void *)cdeclTwo, 2, args), 8);
}

} // namespace
