#pragma once
// Connects the reports: File, Print Window and Print Paperwork of the main window.
void connect_reports_to_console();
