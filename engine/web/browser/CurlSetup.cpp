// Nothing to set up in a page: its transfers are the browser's (WebRequest.cpp beside this file).
