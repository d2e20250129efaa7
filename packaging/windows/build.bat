@echo off
rem Builds both variants of the example game, as the Makefile does: a PAL
rem build with sound and a small NTSC build without. brindle.exe is taken
rem from the folder above this one, else from the PATH. The batch file
rem stops at the first run that fails, with its exit status.
setlocal
cd /d "%~dp0"
set BRINDLE=brindle
if exist "%~dp0..\brindle.exe" set BRINDLE=%~dp0..\brindle.exe
"%BRINDLE%" -ogame-pal.s -lgame.lst -mgame-pal.d -dPAL -dSOUND
if errorlevel 1 exit /b 1
"%BRINDLE%" -ogame-ntsc.s -lgame.lst -mgame-ntsc.d -dNTSC --small
if errorlevel 1 exit /b 1
