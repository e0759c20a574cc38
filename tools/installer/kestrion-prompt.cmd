@echo off
rem The installer's "Kestrion command prompt": kestrion-cli on the path.
set "PATH=%~dp0;%PATH%"
cd /d "%USERPROFILE%"
echo kestrion-cli is on the path. Try:
echo   kestrion-cli ports
echo   kestrion-cli --port SIM measure 50
echo   kestrion-cli --help
