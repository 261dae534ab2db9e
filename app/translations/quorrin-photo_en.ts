<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="zh_CN">
<context>
    <name>MainWindow</name>
    <message>
        <source>设置保存目录</source>
        <translation>Save Folder…</translation>
    </message>
    <message>
        <source>处理格式</source>
        <translation>File Types</translation>
    </message>
    <message>
        <source>处理所有文件</source>
        <translation>All files</translation>
    </message>
    <message>
        <source>只处理视频</source>
        <translation>Videos only</translation>
    </message>
    <message>
        <source>只处理图片</source>
        <translation>Photos only</translation>
    </message>
    <message>
        <source>开始整理</source>
        <translation>Start</translation>
    </message>
    <message>
        <source>文件重命名方式</source>
        <translation>Renaming</translation>
    </message>
    <message>
        <source>日期+相机型号+CRC32值</source>
        <translation>Date+model+CRC32</translation>
    </message>
    <message>
        <source>文件处理方式</source>
        <translation>Handling</translation>
    </message>
    <message>
        <source>移动</source>
        <translation>Move</translation>
    </message>
    <message>
        <source>复制</source>
        <translation>Copy</translation>
    </message>
    <message>
        <source>分类方式</source>
        <translation>Folders</translation>
    </message>
    <message>
        <source>按年创建文件夹分类</source>
        <translation>Year folders</translation>
    </message>
    <message>
        <source>按月创建文件夹分类</source>
        <translation>Month folders</translation>
    </message>
    <message>
        <source>Quorrin照片整理工具V1.0</source>
        <translation>Quorrin Photo Organiser V1.0</translation>
    </message>
    <message>
        <source>Quorrin照片整理工具</source>
        <translation>Quorrin Photo Organiser</translation>
    </message>
    <message>
        <source>正在整理文件。要停止整理并关闭窗口吗？</source>
        <translation>Files are still being sorted. Stop sorting and close the window?</translation>
    </message>
    <message>
        <source>正在复制的文件会先完成，其余的文件不再整理。</source>
        <translation>The files being copied are finished first; the others are left as they are.</translation>
    </message>
    <message>
        <source>停止并关闭</source>
        <translation>Stop and Close</translation>
    </message>
    <message>
        <source>继续整理</source>
        <translation>Keep Sorting</translation>
    </message>
    <message>
        <source>文件数量：</source>
        <translation>Files:</translation>
    </message>
    <message>
        <source>设置保存目录：</source>
        <translation>Save folder:</translation>
    </message>
    <message>
        <source>进度：</source>
        <translation>Run:</translation>
    </message>
</context>
<context>
    <name>RunMessages</name>
    <message>
        <source>没有要处理的图片，请导入需要处理的图片！</source>
        <translation>There are no pictures to sort. Drop the folder that holds them onto the window first!</translation>
    </message>
    <message>
        <source>请指定保存目录！</source>
        <translation>Please choose a save folder!</translation>
    </message>
    <message>
        <source>信息：</source>
        <translation>Information</translation>
    </message>
</context>
<context>
    <name>SaveFolderChooser</name>
    <message>
        <source>“%1”不是文件夹。</source>
        <translation>“%1” is not a folder.</translation>
    </message>
    <message>
        <source>无法创建文件夹“%1”。
原因：%2</source>
        <translation>Cannot make the folder “%1”.
Reason: %2</translation>
    </message>
    <message>
        <source>保存目录</source>
        <translation>Save Folder</translation>
    </message>
</context>
<context>
    <name>WindowEvents</name>
    <message>
        <source>把需要处理的文件夹拖放到这里来！Come on！</source>
        <translation>Drag the folders to sort here! Come on!</translation>
    </message>
</context>
</TS>
