// Functions of libraries loaded at run time (our built-in module table).
#pragma once
#include <cstdint>

#include "pl_modules.h"

class cDynFunc {
 public:
  cDynFunc(const char* library, const char* function, void* fallback = nullptr);
  ~cDynFunc();
  cDynFunc(const cDynFunc&) = delete;
  cDynFunc& operator=(const cDynFunc&) = delete;

  // 1 when the function is available; only the first call looks.
  int Find();
  // The address, found first when needed; reports a missing function.
  void* FindFunc();
  void* GetFunc();
  // For tests: forget the result and the module so the next Find looks again.
  void Reset();

 private:
  void* m_pFunc = nullptr;
  int32_t m_bTried = 0;
  void* m_pFallback;
  PlatModuleHandle m_hModule = nullptr;
  const char* m_pszLibrary;
  const char* m_pszFunction;
};

extern cDynFunc DynDirectDrawCreate;
extern cDynFunc DynWinGCreateBitmap;
extern cDynFunc DynWinGCreateDC;
extern cDynFunc DynWinGSetDIBColorTable;
extern cDynFunc DynWinGStretchBlt;

int LoadDirectDraw();
int LoadWinG();
int LoadedDLL(PlatModuleHandle module);
void DynFuncResetAll();  // for tests
